// The implementation half of stb_vorbis (Debian's header carries it unless told otherwise); the
// sound player includes the header alone.
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_vorbis.h>
