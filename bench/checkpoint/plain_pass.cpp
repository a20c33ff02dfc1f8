// The floor for a checkpoint conversion: read the file line by line with fgets and scan every
// number on it with std::from_chars. No sections, no checks, no output but a checksum.
// usage: plain_pass FILE
#include <charconv>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return 1;
    static char line[1 << 12];
    double sum = 0.0;
    long long count = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const char* p = line;
        const char* end = line + std::strlen(line);
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\r')) ++p;
            if (p == end) break;
            const char* start = p + (*p == '+' ? 1 : 0);
            double v = 0.0;
            const auto r = std::from_chars(start, end, v);
            if (r.ec == std::errc() && r.ptr != start) {
                sum += v;
                ++count;
                p = r.ptr;
            } else {
                while (p < end && *p != ' ' && *p != '\n') ++p;  // a word that is no number
            }
        }
    }
    std::fclose(f);
    std::printf("%lld numbers, sum %.17g\n", count, sum);
    return 0;
}
