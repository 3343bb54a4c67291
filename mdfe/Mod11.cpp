/*
 * Computes a modulus-11 check digit by weighting the characters from the right with cycling
 * weights and reducing their weighted sum mod 11.
 */
#include "mdfe/Mod11.h"

namespace varmet::mdfe {

namespace {
int valueOf(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    if (c >= 'A' && c <= 'Z') {
        return c - '0';
    }
    return 0;
}
} // namespace

int Mod11CheckDigit(std::string_view digits, int firstWeight, int lastWeight) {
    long long sum = 0;
    int weight = firstWeight;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += static_cast<long long>(valueOf(*it)) * weight;
        // The weights cycle: with 2 and 9, the weight after 9 is 2 again.
        weight = weight >= lastWeight ? firstWeight : weight + 1;
    }
    const int r = static_cast<int>(sum % 11);
    // Example "12": 2×2 + 1×3 = 7, r = 7, digit 4. Remainders 0 and 1 give 0.
    return r > 1 ? 11 - r : 0;
}

} // namespace varmet::mdfe
