// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// The toolkit's ibus plugin, asked to wait for ibus's answer to each key (so
// that the key layer sees the keys in order), waits on its own D-Bus
// connection. ibus sends the text that a key commits before its answer, and
// the toolkit keeps that message until the wait is over; the D-Bus library
// stops reading a connection while the messages it keeps reach 63 MB (its
// default). A commit of that size (6.6 * 10^7 ASCII characters) left the
// answer unread until the call's 25 s time limit, for the key's press and
// again for its release, and the keys typed meanwhile waited with it. This
// gives the plugin's connections room for the largest message D-Bus carries
// (128 MiB) and as much again, so that the answer is always read. The
// plugin makes its connections anew when ibus restarts: called again
// whenever the focus moves. Does nothing without the plugin.
void LetIbusAnswersBeRead();

}  // namespace platform
