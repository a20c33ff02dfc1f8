// The yardstick the benchmark divides by: a plain pass over a text file that reads every line
// with fgets and tries every whitespace-separated field as a double with std::from_chars,
// summing the fields that begin with a number. It builds nothing and writes nothing, so it is
// close to the least any reader of the same bytes can do.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return 1;
    static char line[1 << 16];
    double sum = 0;
    long long fields = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const char* p = line;
        const char* const end = line + std::strlen(line);
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
            const char* b = p;
            while (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
            if (b == p) break;
            double v = 0;
            const auto r = std::from_chars(b, p, v);
            if (r.ec == std::errc()) {
                sum += v;
                ++fields;
            }
        }
    }
    std::fclose(f);
    std::printf("%g %lld\n", sum, fields);
    return 0;
}
