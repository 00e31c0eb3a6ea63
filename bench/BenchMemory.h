// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The memory a process reports of itself, for the benchmarks' memory figures.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// The resident and the peak resident size of this process (VmRSS, VmHWM), in KiB.
struct Memory {
    long resident = 0;
    long peak = 0;
};

inline Memory memory()
{
    Memory found;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                found.resident = std::atol(line + 6);
            else if (std::strncmp(line, "VmHWM:", 6) == 0)
                found.peak = std::atol(line + 6);
        }
        std::fclose(status);
    }
    return found;
}

// From here on the peak counts from the present resident size.
inline void resetPeak()
{
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

} // namespace bench
