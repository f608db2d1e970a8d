// Whether the SSE2 forms of the byte-parallel code are built: on x86-64,
// unless KORVEL_SCALAR_READER asks for the scalar forms alone (the scalar
// preset builds them on x86-64 too). The fast path's reader and the suffix
// scan both choose by it, so it sits on the floor under them both.
#pragma once

#if defined(__x86_64__) && !defined(KORVEL_SCALAR_READER)
#define KORVEL_FAST_PATH_SSE2 1
#endif
