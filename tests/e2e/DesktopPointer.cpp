// Moves and clicks GNOME mutter's own pointer, as a user's mouse would, through
// mutter's remote desktop interface on the session bus (the bus in
// DBUS_SESSION_BUS_ADDRESS). Synthetic X input (XTest) reaches the X clients of
// mutter's Xwayland but not mutter itself, which then neither focuses nor
// raises what was clicked; input through this interface goes where a user's
// goes.
//
//   vorlane-desktop-pointer COMMAND...
//     move X Y    the pointer to X,Y of the screen
//     press       the left button down
//     release     the left button up
//     wait MS     a pause of MS milliseconds, as between a user's press and release
//
// Exits 0 once every command was taken, 1 with a message otherwise.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
constexpr int kTimeoutMs = 5000;
constexpr int kDeviceSettleMs = 100;
constexpr int kLeftButton = 0x110;  // BTN_LEFT, the evdev code of the left button
// Farther than any screen is wide: a move by it ends at the screen's edge.
constexpr double kBeyondAnyScreen = 100000;

struct Session {
  GDBusConnection* bus = nullptr;
  std::string path;
  std::string error;

  bool Call(const char* object, const char* interface, const char* method, GVariant* args, GVariant** reply = nullptr) {
    GError* e = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus, kService, object, interface, method, args, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &e);
    if (!r) {
      error = std::string(method) + ": " + (e ? e->message : "no answer");
      if (e) g_error_free(e);
      return false;
    }
    if (reply)
      *reply = r;
    else
      g_variant_unref(r);
    return true;
  }
  bool Notify(const char* method, GVariant* args) {
    return Call(path.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", method, args);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Session s;
  GError* e = nullptr;
  s.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  if (!s.bus) {
    std::fprintf(stderr, "vorlane-desktop-pointer: no session bus: %s\n", e ? e->message : "");
    return 1;
  }
  GVariant* created = nullptr;
  bool ok = s.Call("/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession", nullptr, &created);
  if (ok) {
    const char* path = nullptr;
    g_variant_get(created, "(&o)", &path);
    s.path = path;
    g_variant_unref(created);
    ok = s.Notify("Start", nullptr);
    // The session's device is added on mutter's input thread after Start
    // has answered; what it is sent before then is lost.
    g_usleep(kDeviceSettleMs * 1000);
  }
  bool moved = false;
  // Relative motion is all a session without a screen cast may send: from
  // the top-left corner, where a move beyond the screen leaves the pointer,
  // it reaches a known place.
  for (int i = 1; ok && i < argc; ++i) {
    if (!std::strcmp(argv[i], "move") && i + 2 < argc) {
      double x = std::atof(argv[i + 1]), y = std::atof(argv[i + 2]);
      i += 2;
      ok = s.Notify("NotifyPointerMotionRelative", g_variant_new("(dd)", -kBeyondAnyScreen, -kBeyondAnyScreen));
      g_usleep(20 * 1000);
      ok = ok && s.Notify("NotifyPointerMotionRelative", g_variant_new("(dd)", x, y));
      moved = true;
    } else if (!std::strcmp(argv[i], "wait") && i + 1 < argc) {
      g_usleep(gulong(std::atoi(argv[++i])) * 1000);
    } else if (!std::strcmp(argv[i], "press") || !std::strcmp(argv[i], "release")) {
      // The buttons of a session's device that has not moved yet go nowhere:
      // it moves one pixel and back first, where the pointer is.
      if (!moved) {
        ok = s.Notify("NotifyPointerMotionRelative", g_variant_new("(dd)", 1.0, 0.0)) &&
             s.Notify("NotifyPointerMotionRelative", g_variant_new("(dd)", -1.0, 0.0));
        moved = true;
        g_usleep(50 * 1000);
      }
      ok = ok && s.Notify("NotifyPointerButton", g_variant_new("(ib)", kLeftButton, !std::strcmp(argv[i], "press")));
    } else {
      s.error = std::string("unknown command ") + argv[i];
      ok = false;
    }
  }
  if (!s.path.empty()) {
    std::string stopError;
    std::swap(stopError, s.error);
    s.Notify("Stop", nullptr);
    std::swap(stopError, s.error);
  }
  if (!ok) std::fprintf(stderr, "vorlane-desktop-pointer: %s\n", s.error.c_str());
  g_object_unref(s.bus);
  return ok ? 0 : 1;
}
