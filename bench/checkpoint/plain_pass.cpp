// The floor for a checkpoint conversion: read the file, scan every number with strtod, and
// print each one as an archive real ("%19.10le"), four to a line. No sections, no checks.
// usage: plain_pass FILE > /dev/null
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return 1;
    std::vector<char> text;
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.insert(text.end(), buf, buf + n);
    std::fclose(f);
    text.push_back('\0');
    const char* p = text.data();
    long count = 0;
    while (*p != '\0') {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {
            ++p;
            continue;
        }
        p = end;
        std::printf("%19.10le", v);
        if (++count % 4 == 0) std::putchar('\n');
    }
    std::putchar('\n');
    return 0;
}
