# The types of the compiled part; __init__.pyi gives them out as the
# package's.
from de4filter import *  # noqa: F401,F403
from de4filter import __version__ as __version__  # noqa: F401
