// test_engine_faults.cpp — the faults the test engine raises, made real.
//
// Every operand is volatile so the compiler can neither see the fault coming, drop the
// store or division, nor turn it into a trap instruction of its own (1 / x has a cheaper
// form without a division); on x86 the division raises SIGFPE.
#include <stdexcept>

#include "test_engine.h"

namespace test_engine {

void RaiseFault(Fault fault) {
    switch (fault) {
    case Fault::None:
        return;
    case Fault::NullWrite: {
        volatile int* volatile target = nullptr;
        *target = 1;
        return;
    }
    case Fault::DivideByZero: {
        volatile int dividend = 1;
        volatile int divisor = 0;
        volatile int quotient = dividend / divisor;
        (void)quotient;
        return;
    }
    case Fault::Throw:
        throw std::runtime_error("test engine fault");
    }
}

}  // namespace test_engine
