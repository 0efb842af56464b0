#include "app/Main.h"

int main() { return RunPanelProgram(); }
