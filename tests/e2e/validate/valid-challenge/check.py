import os

# Validation writes nothing into the challenge.
found = sorted(os.path.relpath(os.path.join(d, f), "challenge")
               for d, _, files in os.walk("challenge") for f in files)
assert found == [".gitignore", "README.md", "config.txt", "dev-0/expected.tsv", "dev-0/in.tsv",
                 "test-A/expected.tsv.xz", "test-A/in.tsv", "train/expected.tsv", "train/in.tsv"], found
