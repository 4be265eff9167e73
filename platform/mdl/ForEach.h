#pragma once

// clang-format off

/// MDL_FOR_EACH(m, context, (a, b), (c)) expands to m(context, a, b) m(context, c), for up to 80
/// rows. The rows are laid out as a sequence first, so that the many rescans which recursion takes
/// only ever see the rows and not what they expand to.
#define MDL_FOR_EACH(m, context, ...) \
    __VA_OPT__(MDL_WALK(MDL_SCAN(MDL_SEQUENCE(m, context, __VA_ARGS__))))

#define MDL_SEQUENCE(m, context, row, ...) \
    (m, context, MDL_UNWRAP row) __VA_OPT__(MDL_SEQUENCE_AGAIN MDL_PARENS(m, context, __VA_ARGS__))
#define MDL_SEQUENCE_AGAIN() MDL_SEQUENCE
#define MDL_PARENS ()
#define MDL_UNWRAP(...) __VA_ARGS__

#define MDL_SCAN(...) MDL_SCAN_16(MDL_SCAN_16(MDL_SCAN_16(MDL_SCAN_16(__VA_ARGS__))))
#define MDL_SCAN_16(...) MDL_SCAN_4(MDL_SCAN_4(MDL_SCAN_4(MDL_SCAN_4(__VA_ARGS__))))
#define MDL_SCAN_4(...) MDL_SCAN_1(MDL_SCAN_1(MDL_SCAN_1(MDL_SCAN_1(__VA_ARGS__))))
#define MDL_SCAN_1(...) __VA_ARGS__

#define MDL_WALK(sequence) MDL_FINISH(MDL_STEP_A sequence)
#define MDL_STEP_A(m, ...) m(__VA_ARGS__) MDL_STEP_B
#define MDL_STEP_B(m, ...) m(__VA_ARGS__) MDL_STEP_A
#define MDL_STEP_A_END
#define MDL_STEP_B_END
#define MDL_FINISH(...) MDL_APPEND_END(__VA_ARGS__)
#define MDL_APPEND_END(...) __VA_ARGS__##_END
