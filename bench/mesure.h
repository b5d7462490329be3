// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every benchmark measures with: CPU times, so that the ratios hold on a machine
// shared with other work, and the median of a few runs.

#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace Mesure {

// This process's CPU time, in milliseconds.
inline double cpuProcessus()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The CPU time of the child processes waited for (the sqlite3 shell), in milliseconds.
inline double cpuEnfants()
{
    rusage r;
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

template <typename Liste>
double mediane(Liste valeurs)
{
    std::sort(valeurs.begin(), valeurs.end());
    return valeurs[valeurs.size() / 2];
}

} // namespace Mesure
