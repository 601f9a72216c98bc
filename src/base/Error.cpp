#include "base/Error.h"

#include <new>

Error errorOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Error(ErrorKind::Other, QStringLiteral("Out of memory."));
    } catch (const std::exception& e) {
        return Error(ErrorKind::Other, QString::fromUtf8(e.what()));
    } catch (...) {
        return Error(ErrorKind::Other, QStringLiteral("Unknown error."));
    }
}
