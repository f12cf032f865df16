#pragma once

#include <string_view>

// The viewer's document types with the shell: test data files (QKD) open and overlay in the
// running viewer through its DDE service, post-mortem files (QKP) open. Registered at every
// start with the program's own path; a registration that fails is not reported.
void RegisterDataFileTypes(std::string_view programPath);
