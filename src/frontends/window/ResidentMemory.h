// The process's resident memory, where the system tells it (Linux and Android); a browser does not.
#pragma once

namespace window {

// The most the process has held resident so far, in MB; negative when unknown.
double peak_resident_mb();

}  // namespace window
