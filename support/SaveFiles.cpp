/*
 * Holds the naming rule for the temporaries that replaceFile writes, and the single process-wide
 * test seams object. temporaryName builds names that isTemporaryName accepts: the prefix followed
 * by kTemporaryRandom letters or digits.
 */
#include "support/SaveFiles.h"

namespace velmo::etc::savefiles {

namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool letterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isTemporaryName(const std::string& name) {
    const std::string prefix = kTemporaryPrefix;
    // compare returns nonzero when the prefix differs, which rejects the name.
    if (name.size() != prefix.size() + kTemporaryRandom || name.compare(0, prefix.size(), prefix))
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!letterOrDigit(name[i])) return false;
    return true;
}

std::string temporaryName(const unsigned char* random) {
    std::string name = kTemporaryPrefix;
    for (std::size_t i = 0; i < kTemporaryRandom; ++i)
        name += kLetters[random[i] % (sizeof kLetters - 1)];
    return name;
}

TestSeams& testSeams() {
    static TestSeams seams;
    return seams;
}

}  // namespace velmo::etc::savefiles
