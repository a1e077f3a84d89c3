// The transform written down the straightforward way (stage, twiddle index,
// group; the recurrence run inline): the oracle for bit-identity.
// PlainFftIn<Real> carries every extended quantity (the running twiddle, tr
// and the products) in Real: PlainFft is PlainFftIn<long double>; the double
// instance is the precision regression the bit-identity vectors must catch.
// Both use the x87 and SSE state the caller has set.
#pragma once

template <class Real>
void PlainFftIn(float* data, int n, int sign);

inline void PlainFft(float* data, int n, int sign) { PlainFftIn<long double>(data, n, sign); }
