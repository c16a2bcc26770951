#pragma once

// One visitor out of several lambdas, for std::visit.
template <typename... Visit>
struct Overloaded : Visit... {
    using Visit::operator()...;
};
