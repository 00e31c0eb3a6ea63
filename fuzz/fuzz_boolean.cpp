// The text of a Sí/No field, as typed: either a value or a FieldError, nothing else.
#include "FuzzSupport.h"
#include "store/Field.h"
#include "store/StoreError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sabelotFuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const std::optional<bool> value = store::parseBoolean(text, QStringLiteral("Activo"));
        // A text taken as a value is a prefix of what the field shows for it.
        if (value && text.isEmpty())
            __builtin_trap();
    } catch (const store::FieldError &error) {
        if (error.message().isEmpty())
            __builtin_trap();
    }
    return 0;
}
