#!/bin/sh
# Prints 64 KiB of random bytes (the same each time) in which three-byte
# repeats lie 4,079 and 4,080 bytes apart, in turn: the farthest mscompress
# reaches and the farthest lstpack does.
LC_ALL=C awk 'BEGIN {
  srand(5); n = 65536
  for (i = 0; i < n; i++) b[i] = int(rand() * 256)
  for (k = 0; 50 + k * 4100 + 4083 < n; k++)
    for (j = 0; j < 3; j++) b[50 + k * 4100 + 4079 + k % 2 + j] = b[50 + k * 4100 + j]
  for (i = 0; i < n; i++) printf "%c", b[i]
}'
