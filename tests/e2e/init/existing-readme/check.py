from tree_check import check_tree

# Nothing is written, not even the files that come before README.md.
check_tree("ch", "expected_tree")
