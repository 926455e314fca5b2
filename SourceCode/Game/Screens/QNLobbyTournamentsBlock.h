#pragma once

class _QNPacket;

// Reads past the tournaments block of the lobby state (packet 31): Int n, then n tournament
// images. The counts stop at the end of the record; false when the record ended inside the block.
bool SkipTournamentsBlock(_QNPacket& packet);
