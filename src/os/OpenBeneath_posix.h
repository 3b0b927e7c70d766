#pragma once
// Opening a file below a folder so that nothing in the path leads out of it:
// no "..", no absolute link, no link that points above the folder. What a
// book names is opened this way below its root.
#include <sys/types.h>

#include <string>

namespace vellix::posix {

// `below` relative to the folder `root` ("a/b/c", no leading "/"; empty for
// the folder itself), opened with `flags` (O_CLOEXEC is added; `mode` for
// O_CREAT). Where the kernel has openat2, links that stay below the folder
// are followed; without it, no link is followed at all. -1 with errno set
// when it fails: EXDEV or ELOOP when the path leads out.
int OpenBeneath(const std::string& root, const std::string& below, int flags, mode_t mode = 0);
// The same below an open folder.
int OpenBeneathAt(int folder, const std::string& below, int flags, mode_t mode = 0);

// Whether a failure of OpenBeneath means that the path leads out of its
// folder (as opposed to a file that is not there or cannot be read).
bool LeadsOut(int error);

// The path a descriptor was opened at, as the kernel knows it now; empty
// when it cannot tell.
std::string PathOf(int fd);

}  // namespace vellix::posix
