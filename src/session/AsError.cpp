#include "session/AsError.h"

#include "camera/CameraServerError.h"
#include "camera/CoCameraServer.h"
#include "files/SeriesFile.h"
#include "files/TextLines.h"

Error asError(std::exception_ptr error) {
    const auto text = [](const std::exception& e) { return QString::fromUtf8(e.what()); };
    try {
        std::rethrow_exception(error);
    } catch (const CameraServerError& e) {
        return Error(ErrorKind::Camera, text(e));
    } catch (const CameraServerModuleError& e) {
        return Error(ErrorKind::ServerNotStarted, text(e));
    } catch (const UnreadableFile& e) {
        return Error(ErrorKind::File, text(e));
    } catch (const SeriesFileError& e) {
        return Error(ErrorKind::File, text(e));
    } catch (...) {
        return errorOf(error);
    }
}
