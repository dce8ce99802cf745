"""End-to-end harness: scenarios described once, run on the native build and
on the Windows build under Wine."""
