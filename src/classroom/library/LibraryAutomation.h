#pragma once

namespace veltrin {

class ClassroomViewController;

// An unattended run's library (VELTRIN_AUTOMATION): a downloaded file is not handed to the
// desktop's default application, its path is logged instead ("automation: open PATH"), and with
// VELTRIN_AUTOMATION_UPLOAD (a file's path) the client uploads that file into the room's documents
// once it has joined, as Upload New would, and launches it for the room once the list shows it.
void automateLibrary(ClassroomViewController& classroom);

}  // namespace veltrin
