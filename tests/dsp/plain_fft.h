// The transform written down the straightforward way (stage, twiddle index,
// group; the recurrence run inline): the oracle for bit-identity.
#pragma once

void PlainFft(float* data, int n, int sign);
