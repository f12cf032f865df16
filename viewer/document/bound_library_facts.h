#pragma once

#include "processing/post_process_job.h"

#include <functional>
#include <string>

class MX610;

// The processing library's questions to the interface library, answered by the binding. The
// loaded test's path comes from loadedPath when given (the viewer's shown test); otherwise the
// facts remember the last file they loaded themselves, which is how a Lumaro run knows that the
// loaded test is the file it processes. The binding must outlive the facts.
postprocess::LibraryFacts BoundLibraryFacts(const MX610 &library,
                                            std::function<std::string()> loadedPath = {});
