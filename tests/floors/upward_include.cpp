// Includes a header of a floor above the one this file is built for; the
// build of this file must fail for want of that header.
#include TARVILO_UPWARD_HEADER
