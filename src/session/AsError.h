#pragma once

#include "base/Error.h"

#include <exception>

// The one place where the errors raised below the engine become the Error it reports: the
// camera server's, the files', the number conversions' and running out of memory.
Error asError(std::exception_ptr error);
