// Success or failure of an operation, and a value-or-failure wrapper.
#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>

namespace zarn {

/// The outcome of an operation that reports its errors elsewhere (through diagnostics).
class [[nodiscard]] LogicalResult {
 public:
  static constexpr LogicalResult success(bool isSuccess = true) { return LogicalResult(isSuccess); }
  static constexpr LogicalResult failure(bool isFailure = true) {
    return LogicalResult(!isFailure);
  }
  constexpr bool succeeded() const { return ok_; }
  constexpr bool failed() const { return !ok_; }
  friend constexpr bool operator==(LogicalResult a, LogicalResult b) { return a.ok_ == b.ok_; }

 private:
  explicit constexpr LogicalResult(bool ok) : ok_(ok) {}
  bool ok_;
};

constexpr LogicalResult success(bool isSuccess = true) { return LogicalResult::success(isSuccess); }
constexpr LogicalResult failure(bool isFailure = true) { return LogicalResult::failure(isFailure); }
constexpr bool succeeded(LogicalResult r) { return r.succeeded(); }
constexpr bool failed(LogicalResult r) { return r.failed(); }

/// Holds a T on success and nothing on failure; converts to LogicalResult.
template <class T>
class [[nodiscard]] FailureOr : public std::optional<T> {
 public:
  FailureOr(LogicalResult result) {  // NOLINT: implicit by design
    assert(result.failed() && "a successful FailureOr needs a value");
    (void)result;
  }
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, FailureOr> &&
                                              !std::is_same_v<std::decay_t<U>, LogicalResult>>>
  FailureOr(U&& value) : std::optional<T>(std::forward<U>(value)) {}  // NOLINT

  operator LogicalResult() const { return success(this->has_value()); }  // NOLINT
  bool failed() const { return !this->has_value(); }
  bool succeeded() const { return this->has_value(); }
};

}  // namespace zarn
