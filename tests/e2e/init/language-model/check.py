from tree_check import check_tree

check_tree("ch", "expected_tree")
