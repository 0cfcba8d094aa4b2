// The closing step of a scope that may itself fail (restoring settings, clearing a status text
// that the dialogs hear of). It runs when the scope ends: its failure is raised when the scope
// ends normally, and dropped while another exception is already on its way out, which says what
// went wrong first (a second exception at that moment would end the program).
#pragma once

#include <exception>
#include <utility>

namespace bw {

template <class F> class TFinally {
public:
    explicit TFinally(F action) : FAction(std::move(action)) {}
    ~TFinally() noexcept(false) {
        if (std::uncaught_exceptions() == FUnwinding) {
            FAction();
            return;
        }
        try {
            FAction();
        } catch (...) {
            // The exception in flight is the one to report.
        }
    }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F FAction;
    int FUnwinding = std::uncaught_exceptions();
};

} // namespace bw
