// The benchmarks' shared measuring: milliseconds on the high-resolution counter, a
// thread's CPU time, order statistics of a set of samples and the one line each set
// is printed as, and an export bound by name. Include after winsock2.h where a
// benchmark needs it (windows.h comes in here).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// Column of the figures after a label, the same in every benchmark's output.
constexpr int kLabelWidth = 52;

inline LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

inline double MsBetween(const LARGE_INTEGER &a, const LARGE_INTEGER &b)
{
    static const double ticksPerMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    return static_cast<double>(b.QuadPart - a.QuadPart) / ticksPerMs;
}

inline double MsSince(const LARGE_INTEGER &a)
{
    return MsBetween(a, Now());
}

// Kernel plus user time the thread has used, in ms; -1 when it cannot be read.
inline double ThreadCpuMs(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return -1;
    const auto ms = [](const FILETIME &f) {
        return static_cast<double>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

struct Summary {
    size_t n;
    double median, p5, p95, min, max;
};

// Nearest-rank percentiles: p95 is the smallest sample with at least 95 % of the set
// at or below it. An empty set gives zeros.
inline Summary Summarise(std::vector<double> v)
{
    if (v.empty())
        return {0, 0, 0, 0, 0, 0};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const size_t p95 = std::min(n - 1, (n * 95 + 99) / 100 - 1);
    return {n, v[n / 2], v[n * 5 / 100], v[p95], v.front(), v.back()};
}

inline void Print(const char *what, const std::vector<double> &v)
{
    if (v.empty()) {
        std::printf("%-*s no figures\n", kLabelWidth, what);
        return;
    }
    const Summary s = Summarise(v);
    std::printf("%-*s n=%-3zu median %8.2f ms  p5 %8.2f  p95 %8.2f  min %8.2f  max %8.2f ms\n", kLabelWidth, what,
                s.n, s.median, s.p5, s.p95, s.min, s.max);
}

template <typename T> T Bind(HMODULE module, const char *name)
{
    return reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

} // namespace bench
