#pragma once
// The one exception type the platform and the game raise. Its text is what the fatal-error
// report shows.
#include <exception>
#include <string>

#include "platform/core/String.h"

namespace plat {

class Error : public std::exception {
  public:
    explicit Error(String message) : message_(std::move(message)), utf8_(toUtf8(message_)) {}
    const String& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    String message_;
    std::string utf8_;
};

}  // namespace plat
