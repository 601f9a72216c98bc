// Reads the input as a dark or white reference: refused with a message, or finite values only.
#include "FuzzCheck.h"
#include "files/ReferenceFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    TextLines text(buffer, QStringLiteral("the dark reference file"));
    try {
        for (double value : readReference(text, QStringLiteral("the dark reference file")).values)
            FUZZ_CHECK(std::isfinite(value));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
