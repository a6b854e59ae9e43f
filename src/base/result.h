#pragma once
// Errors as values: an Error carries a message, where it came from, and,
// optionally, the error it wraps; Result<T> holds either a value or an Error.

#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace orvik {

// Where an error came from, so that callers can sort errors without reading
// texts that may quote data.
enum class ErrorKind {
  Unclassified,  // no origin recorded; only the message tells
  Busy,          // worth trying again: a lock, a deadline, a cancellation
  Database,      // reported by the database engine in its own words
  Data,          // a stored value that could not be converted or decoded
  Resource,      // a read needed more memory than the reader allows itself
};

class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Unclassified)
      : message_(std::move(message)), kind_(kind) {}

  // An error whose message is "<context>: <cause message>" and which keeps
  // the cause attached, so callers can still inspect what went wrong below.
  // It has the cause's kind.
  static Error Wrap(const std::string& context, Error cause) {
    Error e(context + ": " + cause.message_, cause.kind_);
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
  }

  const std::string& message() const { return message_; }
  ErrorKind kind() const { return kind_; }
  // The wrapped error, or nullptr.
  const Error* cause() const { return cause_.get(); }

 private:
  std::string message_;
  ErrorKind kind_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success or an error, for operations without a value.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::make_shared<const Error>(std::move(error))) {}  // NOLINT

  static Status Ok() { return Status(); }
  bool ok() const { return error_ == nullptr; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::shared_ptr<const Error> error_;
};

}  // namespace orvik
