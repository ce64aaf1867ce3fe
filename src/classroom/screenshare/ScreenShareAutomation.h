#pragma once

namespace veltrin {

class ClassroomViewController;

// An unattended run's screen share (VELTRIN_AUTOMATION): with VELTRIN_AUTOMATION_SHARE set the
// client shares its screen once it has joined (as Share ▸ Screen would, the panel answered with
// the first display), with VELTRIN_AUTOMATION_GIVE_CONTROL it then hands remote control to the
// first other participant; the shared-screen view reports its first picture and where it is
// drawn on the screen, and when remote control comes and goes, so that tests can follow.
void automateScreenShare(ClassroomViewController& classroom);

}  // namespace veltrin
