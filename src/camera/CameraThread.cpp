#include "camera/CameraThread.h"

#include "camera/CameraServerError.h"

#include <new>

namespace {

// Whatever an operation of the camera thread throws, a module's own exception or a block the
// measurement cannot use, is the camera server's failure; no memory stays what it is.
std::exception_ptr cameraFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CameraServerError&) {
        return error;
    } catch (const std::bad_alloc&) {
        return error;
    } catch (const std::exception& e) {
        return std::make_exception_ptr(CameraServerError(e.what()));
    } catch (...) {
        return error;
    }
}

} // namespace

CameraThread::CameraThread() : worker_(new QObject) {
    thread_.setObjectName("camera");
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

CameraThread::~CameraThread() {
    QMetaObject::invokeMethod(
        worker_, [this] { camera_.reset(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void CameraThread::create(const Factory& factory) {
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            try {
                if (auto server = factory())
                    camera_ = std::make_unique<Camera>(
                        std::move(server), [this](const std::string& text) {
                            emit noticed(QString::fromStdString(text));
                        });
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    if (!camera_)
        throw CameraServerError("The camera server could not be created.");
    hasServer_ = true;
}

void CameraThread::call(const Job& job) {
    if (!hasServer_)
        throw CameraServerError("No camera server is running.");
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            try {
                job(*camera_);
            } catch (...) {
                error = cameraFailure(std::current_exception());
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void CameraThread::post(Job job, Done done) {
    if (!hasServer_) {
        done(std::make_exception_ptr(CameraServerError("No camera server is running.")));
        return;
    }
    ++pending_;
    QMetaObject::invokeMethod(
        worker_,
        [this, job = std::move(job), done = std::move(done)]() mutable {
            std::exception_ptr error;
            try {
                job(*camera_);
            } catch (...) {
                error = cameraFailure(std::current_exception());
            }
            QMetaObject::invokeMethod(
                this,
                [this, error, done = std::move(done)] {
                    --pending_;
                    done(error);
                    if (pending_ == 0)
                        emit idle();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
