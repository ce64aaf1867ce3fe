/*
 * Decides whether a main-menu item is enabled from its tag and a MenuContext snapshot. The checks
 * run in order, and the first range that contains the tag gives the answer.
 */
#include "core/MenuRules.h"

namespace veltrin {

bool isMenuItemEnabled(int tag, const MenuContext& c) {
    // Any positive user type counts as a moderator.
    const bool moderator = c.ownUserType > 0;
    // Tags above 1000 are always enabled, whatever the context.
    if (tag == 0 || tag == 201 || tag == 202 || tag > 1000) return true;
    if (tag >= 203 && tag <= 206) return c.classroomExists;
    if ((tag >= 1 && tag <= 3) || (tag >= 5 && tag <= 8) || tag == 14) return moderator;
    if (tag >= 9 && tag <= 13) return true;
    if (tag == 301 || tag == 304 || tag == 305) return c.liveMode && moderator;
    if (tag == 302) return c.screenShareButtonEnabled && c.roomAllowsAppShare && moderator;
    if (tag == 303) return c.ownWebcamButtonEnabled;
    if (tag >= 501 && tag <= 516) return c.classroomExists;
    if (tag >= 520 && tag <= 522) return moderator;
    if (tag == 530) return c.liveMode;
    if (tag == 701 || tag == 702) return true;
    if (tag >= 703 && tag <= 705) return moderator;
    if (tag == 706) return c.liveMode;
    if (tag == 801) return c.videoAllowed;
    if (tag == 802) return true;
    // Tags that no rule covers, such as 4, 15, 207 or 517, are disabled.
    return false;
}

}  // namespace veltrin
