/* The widget kit for C: skinned buttons, glow labels and alpha images on a
 * kit panel. Plain C99. The same controls as the C++ kit (gs::GsButton,
 * gs::GsLabel, gs::GsImage), behind integer handles.
 *
 * Kit controls live on a kit panel: a child window of one of the plug-in's
 * windows that draws a background bitmap (or a colour) and hosts the
 * controls, so that the glow of a label and the soft edges of a picture fall
 * on the right pixels. Labels and images are windowless; buttons and panels
 * have windows of their own (VlControlWindow).
 *
 * Handles (VLCONTROL) are 32-bit integers, 0 for none. A control lives until
 * VlControlDestroy, or until its panel is destroyed with VlControlDestroy;
 * destroy a panel before the window it sits in. Functions given a handle that
 * is not (or no longer) a control of the right kind do nothing and return
 * FALSE or 0. Everything runs on the GUI thread. */
#ifndef VORLANE_KIT_H
#define VORLANE_KIT_H

#include "vorlane/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t VLCONTROL;

/* Called after a left click (press and release inside) on a button, label,
 * image or panel, with the control and the data given to VlControlSetOnClick. */
typedef void (*VlClickProc)(VLCONTROL control, void* data);

/* ---- Panels --------------------------------------------------------------- */

/* A panel at (x, y) in `parent`'s client area, shown, black until a background
 * is set. */
VLCONTROL VlPanelCreate(HWND parent, int x, int y, int width, int height);
/* The panel draws a copy of `bitmap` (24 or 32 bits per pixel, premultiplied)
 * at its top left; 0 removes it. The caller keeps its bitmap. Buttons made
 * afterwards take their background from it. */
BOOL VlPanelSetBackground(VLCONTROL panel, HBITMAP bitmap);
BOOL VlPanelSetColor(VLCONTROL panel, COLORREF color);

/* ---- Skinned buttons -------------------------------------------------------- */

/* A button at (x, y) sized to its raised picture. Pictures are PNG files for
 * the states raised, sunken, hovered and disabled; a null or empty path
 * repeats the picture of the state before it. `caption` may be null. The
 * caption is drawn in Arial 15 px, light grey, white with a glow when hovered. */
VLCONTROL VlButtonCreateW(VLCONTROL panel, int x, int y, LPCWSTR raised, LPCWSTR sunken, LPCWSTR hovered,
                          LPCWSTR disabled, LPCWSTR caption);
VLCONTROL VlButtonCreateA(VLCONTROL panel, int x, int y, LPCSTR raised, LPCSTR sunken, LPCSTR hovered, LPCSTR disabled,
                          LPCSTR caption);
/* Replaces the four pictures (as VlButtonCreate reads them); the button takes
 * the raised picture's size. */
BOOL VlButtonSetPicturesW(VLCONTROL button, LPCWSTR raised, LPCWSTR sunken, LPCWSTR hovered, LPCWSTR disabled);
BOOL VlButtonSetPicturesA(VLCONTROL button, LPCSTR raised, LPCSTR sunken, LPCSTR hovered, LPCSTR disabled);

/* ---- Glow labels ------------------------------------------------------------- */

/* A label with its top left at (x, y), sized to its caption. */
VLCONTROL VlLabelCreateW(VLCONTROL panel, int x, int y, LPCWSTR caption);
VLCONTROL VlLabelCreateA(VLCONTROL panel, int x, int y, LPCSTR caption);
/* The glow around the label's text: colour, opacity (0: no glow), radius in
 * pixels and spread (0..255, how far the full opacity reaches). */
BOOL VlLabelSetGlow(VLCONTROL label, COLORREF color, BYTE opacity, UINT radius, BYTE spread);

/* ---- Alpha images ------------------------------------------------------------- */

/* A picture from a PNG file with its top left at (x, y), sized to it. */
VLCONTROL VlImageCreateW(VLCONTROL panel, int x, int y, LPCWSTR path);
VLCONTROL VlImageCreateA(VLCONTROL panel, int x, int y, LPCSTR path);
BOOL VlImageSetPictureW(VLCONTROL image, LPCWSTR path);
BOOL VlImageSetPictureA(VLCONTROL image, LPCSTR path);

/* ---- Every control -------------------------------------------------------------- */

BOOL VlControlSetCaptionW(VLCONTROL control, LPCWSTR caption);
BOOL VlControlSetCaptionA(VLCONTROL control, LPCSTR caption);
/* The caption's length in units; copies at most size - 1 units and a zero. */
int VlControlGetCaptionW(VLCONTROL control, LPWSTR buffer, int size);
/* Font of the caption: face (null keeps it), height in pixels (0 keeps it),
 * bold. */
BOOL VlControlSetFontW(VLCONTROL control, LPCWSTR face, int height, BOOL bold);
BOOL VlControlSetFontA(VLCONTROL control, LPCSTR face, int height, BOOL bold);
/* Colour of the caption (for buttons: the raised and focused states). */
BOOL VlControlSetTextColor(VLCONTROL control, COLORREF color);
BOOL VlControlSetBounds(VLCONTROL control, int x, int y, int width, int height);
BOOL VlControlGetBounds(VLCONTROL control, RECT* bounds); /* in the panel's client area */
BOOL VlControlSetVisible(VLCONTROL control, BOOL visible);
BOOL VlControlSetEnabled(VLCONTROL control, BOOL enabled);
/* `proc` null removes the callback. */
BOOL VlControlSetOnClick(VLCONTROL control, VlClickProc proc, void* data);
/* The window of a panel or button (created when needed); 0 for windowless
 * controls. */
HWND VlControlWindow(VLCONTROL control);
/* Destroys the control; a panel destroys its controls with it. */
BOOL VlControlDestroy(VLCONTROL control);

#ifdef __cplusplus
}
#endif

#endif
