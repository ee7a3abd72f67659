// Reads standard input to its end, then prints how many bytes came and their
// sum; writes a good deal of standard output first so that feeding and
// draining have to happen at the same time.
#include <cstdio>

int main() {
    for (int i = 0; i < 4096; ++i)
        std::fputs("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n", stderr);
    unsigned long long count = 0;
    unsigned long long sum = 0;
    int c;
    while ((c = std::getchar()) != EOF) {
        ++count;
        sum += static_cast<unsigned char>(c);
    }
    std::printf("%llu %llu\n", count, sum);
    return 0;
}
