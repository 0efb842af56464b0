/* Remote control of a running panel: the window messages that another program
 * posts to the panel to close it or to bring it back from minimized. Shared by
 * the panel and the vorlanectl tool. Usable from C and C++.
 *
 * A running panel is a top-level window of class VLREMOTE_PANEL_CLASS whose
 * caption is the application's Name (from the program's AppSetup.ini). Post
 * (never send) the messages to it:
 *
 *   VLREMOTE_CLOSE, any wParam and lParam: the panel tells its plug-in to stop
 *   and closes.
 *   VLREMOTE_RESTORE with VLREMOTE_RESTORE_KEY in the low byte of wParam: the
 *   panel restores itself and its plug-in's windows. The other bytes of wParam
 *   do not count; any other low byte leaves the message to the panel's
 *   default handling (nothing happens). */
#ifndef VORLANE_REMOTE_H
#define VORLANE_REMOTE_H

#define VLREMOTE_PANEL_CLASS "TMainForm"
#define VLREMOTE_WM_USER     0x0400u
#define VLREMOTE_CLOSE       (VLREMOTE_WM_USER + 1u) /* WM_USER+1 */
#define VLREMOTE_RESTORE     (VLREMOTE_WM_USER + 3u) /* WM_USER+3 */
#define VLREMOTE_RESTORE_KEY 0x55u                   /* the letter 'U' */

#endif
