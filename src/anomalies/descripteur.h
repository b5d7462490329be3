// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file descriptor closed on every way out.

#include <unistd.h>

struct Descripteur {
    int fd = -1;
    ~Descripteur()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
