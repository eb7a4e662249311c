#include "platform/UniqueFd.h"

#include <unistd.h>

namespace korvan::platform {

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

}  // namespace korvan::platform
