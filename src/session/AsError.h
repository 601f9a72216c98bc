#pragma once

#include "base/Error.h"

#include <exception>

// The one place where the errors raised below the engine become the Error it reports: the
// camera server's and the files' with their kinds, any other as errorOf gives it.
Error asError(std::exception_ptr error);
