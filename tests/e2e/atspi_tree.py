# SPDX-License-Identifier: MIT
"""The accessible tree on the AT-SPI bus, as a screen reader walks it."""

def walk(node, depth=0):
    """Yields `node` and everything under it, depth first, 12 levels deep at most."""
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)

