// The yardstick of the benchmark: a plain pass over an xyz file that reads every line with
// fgets and every number with strtod, and does nothing else.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return 1;
    char line[1024];
    double sum = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char* p = line;
        while (*p == ' ') ++p;
        while (*p != '\0' && *p != ' ' && *p != '\n') ++p;  // the symbol
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            sum += std::strtod(p, &end);
            if (end == p) break;
            p = end;
        }
    }
    std::fclose(f);
    std::printf("%g\n", sum);
    return 0;
}
