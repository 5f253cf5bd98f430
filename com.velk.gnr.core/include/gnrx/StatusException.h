#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <exception>
#include <string>

namespace gnrx {

// The exception that carries a gnr::Status inside the runtime and its extensions. The public
// API boundaries turn it back into its status.
class GNR_API StatusException : public std::exception {
public:
    explicit StatusException(gnr::Status status);
    // Message: the status's description, one blank, then `text`.
    StatusException(gnr::Status status, const std::string& text);
    StatusException(const StatusException&) = default;
    StatusException& operator=(const StatusException&) = default;
    ~StatusException() override;

    gnr::Status getStatus() const noexcept { return mStatus; }

    // The message when one was given, else the status's description.
    const char* what() const noexcept override;

private:
    gnr::Status mStatus;
    std::string mMessage;
};

} // namespace gnrx
