#include "session/AsError.h"

#include "base/NumberText.h"
#include "camera/CameraServerError.h"
#include "camera/CoCameraServer.h"
#include "files/SeriesFile.h"
#include "files/TextLines.h"

#include <new>

Error asError(std::exception_ptr error) {
    const auto text = [](const std::exception& e) { return QString::fromUtf8(e.what()); };
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e;
    } catch (const CameraServerError& e) {
        return Error(ErrorKind::Camera, text(e));
    } catch (const CameraServerModuleError& e) {
        return Error(ErrorKind::ServerNotStarted, text(e));
    } catch (const UnreadableFile& e) {
        return Error(ErrorKind::File, text(e));
    } catch (const SeriesFileError& e) {
        return Error(ErrorKind::File, text(e));
    } catch (const std::bad_alloc&) {
        return Error(ErrorKind::Other, QStringLiteral("Out of memory."));
    } catch (const std::exception& e) {
        return Error(ErrorKind::Other, text(e));
    } catch (...) {
        return Error(ErrorKind::Other, QStringLiteral("Unknown error."));
    }
}
